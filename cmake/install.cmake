# `cmake --install BUILD --prefix P` puts the editor and pictool in P/bin, a desktop entry in
# P/share/applications, the icon in P/share/icons/hicolor and a copy of the background picture in
# P/share/grapheditor/fon.bmp. The editor reads fon.bmp from its working directory only: the copy
# in share/ is there for users to take.
include(GNUInstallDirs)

install(TARGETS grapheditor pictool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/fon.bmp
        DESTINATION ${CMAKE_INSTALL_DATADIR}/grapheditor)
install(FILES ${PROJECT_SOURCE_DIR}/resources/grapheditor.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/icons/hicolor
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
