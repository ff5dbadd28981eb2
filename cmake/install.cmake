# `cmake --install BUILD --prefix P` puts the editor and pictool in P/bin, the menu start in
# P/libexec/grapheditor, a desktop entry in P/share/applications, the AppStream metainfo in
# P/share/metainfo, the icon in P/share/icons/hicolor, a copy of the background picture in
# P/share/grapheditor/fon.bmp, the manual pages in P/share/man/man1, a thumbnailer entry for WMF and
# EMF pictures in P/share/thumbnailers and, unless a package's own tools put them there, the
# copyright and change log in P/share/doc/grapheditor.
include(GNUInstallDirs)

option(GRAPHEDITOR_INSTALL_DOCS "Install the copyright and change log into the documents folder" ON)

install(TARGETS grapheditor pictool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/fon.bmp
        DESTINATION ${CMAKE_INSTALL_DATADIR}/grapheditor)

# Installs resources/NAME into DESTINATION with every @KEY@ of `replacements` (KEY=VALUE ...)
# replaced and `lines` added at its end. The values name folders of the installed program, which
# depend on the prefix given to `cmake --install`, so the file is written then; they may use
# ${prefix}. Each prefix has a copy of its own in the build folder, so that installs into two
# places at once (a package and a prefix) do not mix; it is removed once installed.
function(install_filled name destination type lines)
  set(replace "")
  foreach(pair ${ARGN})
    string(REPLACE "=" ";" parts "${pair}")
    list(GET parts 0 key)
    list(GET parts 1 value)
    string(APPEND replace "string(REPLACE \"@${key}@\" \"${value}\" text \"\${text}\")\n")
  endforeach()
  install(CODE "
    set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
    string(MD5 place \"\$ENV{DESTDIR}\${prefix}\")
    set(folder \"${CMAKE_CURRENT_BINARY_DIR}/install/\${place}\")
    file(READ \"${PROJECT_SOURCE_DIR}/resources/${name}\" text)
    ${replace}
    file(WRITE \"\${folder}/${name}\" \"\${text}${lines}\")
    file(INSTALL DESTINATION \"\${prefix}/${destination}\" TYPE ${type} FILES \"\${folder}/${name}\")
    file(REMOVE_RECURSE \"\${folder}\")
  ")
endfunction()

# The menu start: the editor in the user's pictures folder, with a copy of fon.bmp there.
set(GRAPHEDITOR_MENU_START \${prefix}/${CMAKE_INSTALL_LIBEXECDIR}/grapheditor/start-in-pictures)
install_filled(start-in-pictures ${CMAKE_INSTALL_LIBEXECDIR}/grapheditor PROGRAM ""
               "FON=\${prefix}/${CMAKE_INSTALL_DATADIR}/grapheditor/fon.bmp"
               "EDITOR=\${prefix}/${CMAKE_INSTALL_BINDIR}/grapheditor")
install_filled(grapheditor.desktop ${CMAKE_INSTALL_DATADIR}/applications FILE
               "Exec=${GRAPHEDITOR_MENU_START} %f\\n")
# File managers run the thumbnailer by its full path: the prefix's bin need not be on their PATH.
install_filled(grapheditor.thumbnailer ${CMAKE_INSTALL_DATADIR}/thumbnailers FILE
               "TryExec=\${prefix}/${CMAKE_INSTALL_BINDIR}/pictool\\nExec=\${prefix}/${CMAKE_INSTALL_BINDIR}/pictool thumbnail %i %o %s\\n")
install(FILES ${PROJECT_SOURCE_DIR}/resources/${GRAPHEDITOR_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/icons/hicolor
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${GRAPHEDITOR_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(GRAPHEDITOR_INSTALL_DOCS)
  install(FILES ${PROJECT_SOURCE_DIR}/debian/copyright ${GRAPHEDITOR_CHANGELOG}
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
