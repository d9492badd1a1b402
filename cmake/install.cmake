# Install like a C library: versioned shared objects, the two headers, a CMake
# package (find_package(ternavo)) and pkg-config files. The headers: the two
# public ones and the records they share (core/ternavo_types.h).
include(CMakePackageConfigHelpers)

install(TARGETS ternavo_lumivelle ternavo_renuvo EXPORT ternavoTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ternavo)
install(FILES ${TERNAVO_PUBLIC_HEADERS}
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ternavo)
install(EXPORT ternavoTargets NAMESPACE ternavo::
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ternavo)

configure_package_config_file(cmake/ternavoConfig.cmake.in
    ${PROJECT_BINARY_DIR}/ternavoConfig.cmake
    INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ternavo)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ternavoConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ternavoConfig.cmake ${PROJECT_BINARY_DIR}/ternavoConfigVersion.cmake
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ternavo)

foreach(pc ternavo_lumivelle ternavo_renuvo)
    configure_file(cmake/${pc}.pc.in ${PROJECT_BINARY_DIR}/${pc}.pc @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
