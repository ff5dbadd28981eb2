# `cmake --install BUILD --prefix P` puts the editor and pictool in P/bin, a desktop entry in
# P/share/applications, the icon in P/share/icons/hicolor, a copy of the background picture in
# P/share/grapheditor/fon.bmp, the manual pages in P/share/man/man1, a thumbnailer entry for WMF and
# EMF pictures in P/share/thumbnailers and the copyright and change log in P/share/doc/grapheditor.
# The editor reads fon.bmp from its working directory only; started from the desktop entry, that is
# P/share/grapheditor.
include(GNUInstallDirs)

install(TARGETS grapheditor pictool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/fon.bmp
        DESTINATION ${CMAKE_INSTALL_DATADIR}/grapheditor)

# Installs resources/NAME into DESTINATION with `lines` added at its end. The lines name folders
# of the installed program, which depend on the prefix given to `cmake --install`, so the file is
# written then; `lines` may use ${prefix}. Each prefix has a copy of its own in the build folder, so
# that installs into two places at once (a package and a prefix) do not mix; it is removed once
# installed.
function(install_entry name destination lines)
  install(CODE "
    set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
    string(MD5 place \"\$ENV{DESTDIR}\${prefix}\")
    set(folder \"${CMAKE_CURRENT_BINARY_DIR}/install/\${place}\")
    file(READ \"${PROJECT_SOURCE_DIR}/resources/${name}\" text)
    file(WRITE \"\${folder}/${name}\" \"\${text}${lines}\")
    file(INSTALL DESTINATION \"\${prefix}/${destination}\" TYPE FILE FILES \"\${folder}/${name}\")
    file(REMOVE_RECURSE \"\${folder}\")
  ")
endfunction()

# The desktop entry starts the editor in the folder of the installed fon.bmp, so that Очистить and
# the eraser find it there, as they find it beside the program when it is started from its folder.
install_entry(grapheditor.desktop ${CMAKE_INSTALL_DATADIR}/applications
              "Path=\${prefix}/${CMAKE_INSTALL_DATADIR}/grapheditor\\n")
# File managers run the thumbnailer by its full path: the prefix's bin need not be on their PATH.
install_entry(grapheditor.thumbnailer ${CMAKE_INSTALL_DATADIR}/thumbnailers
              "TryExec=\${prefix}/${CMAKE_INSTALL_BINDIR}/pictool\\nExec=\${prefix}/${CMAKE_INSTALL_BINDIR}/pictool thumbnail %i %o %s\\n")

install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/icons/hicolor
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${GRAPHEDITOR_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${GRAPHEDITOR_CHANGELOG}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
