# The manual pages and the change log, with the version and date filled in and compressed as
# Debian keeps them (gzip -9n: no name or time stamp inside, so a rebuild gives the same bytes).
# The date is that of the newest change-log entry (or SOURCE_DATE_EPOCH, which a package build
# sets from it), never the day of the build.
find_program(GZIP gzip REQUIRED)

set(GRAPHEDITOR_CHANGELOG_SOURCE ${PROJECT_SOURCE_DIR}/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${GRAPHEDITOR_CHANGELOG_SOURCE})
file(STRINGS ${GRAPHEDITOR_CHANGELOG_SOURCE} changelog_lines)
list(GET changelog_lines 0 changelog_head)
if(NOT changelog_head MATCHES "^grapheditor \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "debian/changelog's newest entry is not for version ${PROJECT_VERSION}: ${changelog_head}")
endif()
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  foreach(line ${changelog_lines})
    if(line MATCHES "^ -- .*  ([A-Z][a-z][a-z], [0-9]+ [A-Z][a-z][a-z] [0-9]+ [0-9:]+ [-+][0-9]+)$")
      find_program(DATE date REQUIRED)
      execute_process(COMMAND ${DATE} -u -d "${CMAKE_MATCH_1}" +%s OUTPUT_VARIABLE epoch
                      OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
      set(ENV{SOURCE_DATE_EPOCH} ${epoch})
      break()
    endif()
  endforeach()
endif()
string(TIMESTAMP DATE "%B %Y" UTC)

set(GRAPHEDITOR_MAN_PAGES "")
set(GRAPHEDITOR_CHANGELOG ${CMAKE_CURRENT_BINARY_DIR}/documents/changelog.gz)

function(compressed_document source output)
  get_filename_component(name ${source} NAME)
  set(filled ${CMAKE_CURRENT_BINARY_DIR}/documents/${name})
  configure_file(${source} ${filled} @ONLY)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${GZIP} -9n -c ${filled} > ${output}
                     DEPENDS ${filled}
                     VERBATIM)
endfunction()

set(VERSION ${PROJECT_VERSION})
foreach(page grapheditor.1 pictool.1)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/documents/${page}.gz)
  compressed_document(${PROJECT_SOURCE_DIR}/resources/man/${page} ${output})
  list(APPEND GRAPHEDITOR_MAN_PAGES ${output})
endforeach()
compressed_document(${GRAPHEDITOR_CHANGELOG_SOURCE} ${GRAPHEDITOR_CHANGELOG})
add_custom_target(documents ALL DEPENDS ${GRAPHEDITOR_MAN_PAGES} ${GRAPHEDITOR_CHANGELOG})
