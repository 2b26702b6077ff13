# What `cmake --install` lays out and what `cpack -G DEB` packages:
#   bin/pelorin                                  the application
#   libexec/pelorin/kestrel                      the tool as the app ships it (the app installs it setuid through pkexec)
#   libexec/pelorin/pelorin-demo.so              the demo video encoder, loaded only to record a demo
#                                                (a package of its own: the app runs without FFmpeg)
#   share/applications/com.tamsel.pelorin.desktop
#   share/icons/hicolor/<size>/apps/com.tamsel.pelorin.{png,svg}
#   share/icons/hicolor/symbolic/apps/com.tamsel.pelorin-symbolic.svg   the status item's glyph, recoloured by panels
#   share/metainfo/com.tamsel.pelorin.metainfo.xml
# and, only when root installs under /usr/local, the setuid tool at the path the app
# itself installs it to. The package never holds a setuid file nor anything in /usr/local.
include(GNUInstallDirs)
# Two packages: the app, and the demo video encoder with the FFmpeg libraries it needs.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME app)

option(PELORIN_INSTALL_SETUID_TOOL "Place the setuid tool when root installs under /usr/local" ON)

install(TARGETS pelorin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# As built, byte for byte: the app accepts only the tool whose SHA-256 it was built with.
install(PROGRAMS $<TARGET_FILE:kestrel> DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/pelorin)
install(TARGETS pelorin_demo LIBRARY DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/pelorin COMPONENT demo)
install(FILES ${CMAKE_SOURCE_DIR}/data/com.tamsel.pelorin.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/com.tamsel.pelorin.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/data/icons/com.tamsel.pelorin.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/data/icons/com.tamsel.pelorin-symbolic.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/symbolic/apps)
foreach(size ${PELORIN_ICON_SIZES})
  install(FILES ${CMAKE_SOURCE_DIR}/data/icons/hicolor/${size}x${size}/com.tamsel.pelorin.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

if(PELORIN_INSTALL_SETUID_TOOL)
  # The app's own install script, run as root: it makes the folder root-owned
  # 0755, refuses one that root does not own or others can write, checks the
  # copy's SHA-256 and gives it its owner and mode before renaming it into place.
  install(CODE "
    set(tool \"$<TARGET_FILE:kestrel>\")
    execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(uid STREQUAL \"0\" AND CMAKE_INSTALL_PREFIX STREQUAL \"/usr/local\")
      set(dir \"\$ENV{DESTDIR}/usr/local/libexec/pelorin\")
      file(SHA256 \"\${tool}\" sum)
      execute_process(COMMAND /bin/sh \"${PELORIN_TOOL_INSTALL_SH}\" \"\${tool}\"
                              \"\${dir}/com.tamsel.pelorin.kestrel\" \"\${dir}/com.dorvan.pelorin.kestrel\" \"\${sum}\"
                      RESULT_VARIABLE status ERROR_VARIABLE why)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR \"The setuid tool was not placed in \${dir} (status \${status}): \${why}\")
      endif()
      message(STATUS \"Placed the setuid tool: \${dir}/com.tamsel.pelorin.kestrel\")
    else()
      message(STATUS \"Not placing the setuid tool (needs root and the prefix /usr/local): the app installs it when asked\")
    endif()
  ")
endif()

# The Debian package: scripts/package, or `cpack -G DEB` in a build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelorin)
set(CPACK_PACKAGE_VENDOR "Tamsel")
set(CPACK_PACKAGE_CONTACT "Pelorin maintainers <pelorin@tamsel.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop system monitor with fan control and a disk-space window")
set(CPACK_PACKAGE_DESCRIPTION "Live CPU, GPU, temperature, memory, disk, network, fan and battery figures in a small bar and a panel, fan and charge control through a small setuid tool the app installs on request, keep-awake, alerts, and a disk-space window with a treemap, largest files and duplicates.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the libraries do not name: the xcb platform plugin, the symbol fonts and Noto
# CJK (its bold weight too), lsof for the users of a volume; pkexec installs the tool,
# xdg-utils opens folders.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-material-design-icons-iconfont, fonts-noto-cjk, lsof")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pkexec, xdg-utils")
# Its removal takes away the setuid tool the app placed (data/debian/prerm).
set(CPACK_DEBIAN_APP_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/data/debian/prerm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Debug information stays out of the package (the tool is left as built: its digest is checked).
# One package per component: pelorin, and pelorin-demo-video with the encoder, whose
# FFmpeg libraries the application itself never loads unless a demo is recorded.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL app demo)
set(CPACK_DEBIAN_APP_PACKAGE_NAME pelorin)
set(CPACK_DEBIAN_APP_PACKAGE_SUGGESTS pelorin-demo-video)
set(CPACK_DEBIAN_DEMO_PACKAGE_NAME pelorin-demo-video)
set(CPACK_DEBIAN_DEMO_PACKAGE_DEPENDS "pelorin (= ${PROJECT_VERSION})")
# (CPack puts the summary above each.)
set(CPACK_DEBIAN_APP_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_DEMO_DESCRIPTION "Pelorin's demo video recorder (H.264 through FFmpeg)\nThe module that `pelorin -recordDemo FOLDER` loads to write a short video of the panel.")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/PackageStrip.cmake)
include(CPack)
