# The game's data folder in the build tree, the translations, the install rules and the
# Debian package.
#
# The build tree holds `data/` beside the executables: a copy of assets/ (made again when an
# asset changes) and the compiled catalogues, laid out as an install's share/tarvo, so the
# game finds its data at run time the same way wherever it runs (engine/io/data_path.cpp).
# A copy, not links: scenes may only use templates that lie in their own folder.
include(GNUInstallDirs)

set(TARVO_DATA_DIR ${CMAKE_BINARY_DIR}/data)
file(MAKE_DIRECTORY ${TARVO_DATA_DIR}/locale)
file(GLOB_RECURSE tarvo_asset_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
add_custom_command(OUTPUT ${TARVO_DATA_DIR}/assets.stamp
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/assets ${TARVO_DATA_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${TARVO_DATA_DIR}/assets.stamp
  DEPENDS ${tarvo_asset_files}
  COMMENT "Copying the assets into the build tree's data folder")

# Translations: po/LINGUAS lists the languages in the order of the "language" setting; each
# po/<code>.po becomes data/locale/<code>.mo. Adding a language is its catalogue and a line.
find_program(MSGFMT msgfmt REQUIRED)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/po/LINGUAS)
file(STRINGS ${CMAKE_SOURCE_DIR}/po/LINGUAS tarvo_linguas REGEX "^[^#]")
configure_file(${CMAKE_SOURCE_DIR}/po/LINGUAS ${TARVO_DATA_DIR}/locale/LINGUAS COPYONLY)
set(tarvo_catalogues)
foreach(code ${tarvo_linguas})
  string(STRIP "${code}" code)
  set(mo ${TARVO_DATA_DIR}/locale/${code}.mo)
  add_custom_command(OUTPUT ${mo}
    COMMAND ${MSGFMT} --check -o ${mo} ${CMAKE_SOURCE_DIR}/po/${code}.po
    DEPENDS ${CMAKE_SOURCE_DIR}/po/${code}.po
    COMMENT "Compiling the ${code} translations")
  list(APPEND tarvo_catalogues ${mo})
endforeach()
add_custom_target(tarvo_data ALL DEPENDS ${TARVO_DATA_DIR}/assets.stamp ${tarvo_catalogues})
add_dependencies(tarvo tarvo_data)

# What an install holds.
install(TARGETS tarvo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tarvo)
install(FILES ${tarvo_catalogues} ${TARVO_DATA_DIR}/locale/LINGUAS
        DESTINATION ${CMAKE_INSTALL_DATADIR}/tarvo/locale)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/tarvo.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${CMAKE_SOURCE_DIR}/packaging/tarvo.metainfo.xml
               ${CMAKE_BINARY_DIR}/packaging/org.tarvo.Tarvo.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/org.tarvo.Tarvo.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/assets/icons/tarvo-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME tarvo.png)
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/doc/tarvo.6.in ${CMAKE_BINARY_DIR}/doc/tarvo.6 @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/doc/tarvo.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: cpack -G DEB in the build folder gives tarvo_<version>_<arch>.deb. The
# libraries it needs are read from the executable (dpkg-shlibdeps); the fonts it draws with
# are packages of their own, not copied in.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tarvo developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small 3D delivery game and town builder")
set(CPACK_PACKAGE_DESCRIPTION
    "Steer a motorbike through a small city, pick goods up at shops and deliver them to\n"
    "waiting buyers before their countdown runs out; or drag roads over a grid and build a town.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The build keeps its debug information; the package ships the program without it.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Tarvo developers <tarvo@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL opens the GL ES and EGL libraries at run time, so shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-wqy-microhei, libgles2, libegl1")
# The software GL driver, for machines without one of their own.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
include(CPack)
