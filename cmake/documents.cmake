# The manual pages and the package's change log, with the version filled in and compressed as
# Debian keeps them (gzip -9n: no name or time stamp inside, so a rebuild gives the same bytes).
find_program(GZIP gzip REQUIRED)

# Who answers for the package: its Maintainer field and the signature of its change log.
set(GRAPHEDITOR_MAINTAINER "Graphic Editor Dev <dev@grapheditor.example>" CACHE STRING
    "Name and mail address of the Debian package's maintainer")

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
set(MAINTAINER ${GRAPHEDITOR_MAINTAINER})
foreach(page grapheditor.1 pictool.1)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/documents/${page}.gz)
  compressed_document(${PROJECT_SOURCE_DIR}/resources/man/${page} ${output})
  list(APPEND GRAPHEDITOR_MAN_PAGES ${output})
endforeach()
compressed_document(${PROJECT_SOURCE_DIR}/packaging/changelog ${GRAPHEDITOR_CHANGELOG})
add_custom_target(documents ALL DEPENDS ${GRAPHEDITOR_MAN_PAGES} ${GRAPHEDITOR_CHANGELOG})
