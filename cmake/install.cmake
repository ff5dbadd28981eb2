# `cmake --install BUILD --prefix P` puts the editor and pictool in P/bin, a desktop entry in
# P/share/applications, the icon in P/share/icons/hicolor and a copy of the background picture in
# P/share/grapheditor/fon.bmp. The editor reads fon.bmp from its working directory only; started
# from the desktop entry, that is P/share/grapheditor.
include(GNUInstallDirs)

install(TARGETS grapheditor pictool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/fon.bmp
        DESTINATION ${CMAKE_INSTALL_DATADIR}/grapheditor)
# The desktop entry starts the editor in the folder of the installed fon.bmp, so that Очистить and
# the eraser find it there, as they find it beside the program when it is started from its folder.
# The folder depends on the prefix given to `cmake --install`, so the entry is written then.
set(GRAPHEDITOR_DESKTOP_ENTRY ${CMAKE_CURRENT_BINARY_DIR}/install/grapheditor.desktop)
install(CODE "
  file(READ \"${PROJECT_SOURCE_DIR}/resources/grapheditor.desktop\" entry)
  file(WRITE \"${GRAPHEDITOR_DESKTOP_ENTRY}\"
       \"\${entry}Path=\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/grapheditor\\n\")
")
install(FILES ${GRAPHEDITOR_DESKTOP_ENTRY} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/icons/hicolor
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
