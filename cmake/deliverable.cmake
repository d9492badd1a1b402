# ternavo_add_deliverable(name ARCHIVE a EXPORTS map VERSION v SOVERSION s
#     HEADER_DIR dir [LIBS ...]): one of the shared libraries a host links.
# The archive is taken whole (nothing in it is referenced from the empty
# source), the version script leaves only the documented C functions
# visible, and consumers find the public header in HEADER_DIR while building
# and under include/ternavo once installed.
function(ternavo_add_deliverable name)
    cmake_parse_arguments(ARG "" "ARCHIVE;EXPORTS;VERSION;SOVERSION;HEADER_DIR" "LIBS" ${ARGN})
    add_library(${name} SHARED ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
    target_link_libraries(${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${ARG_ARCHIVE}>" ${ARG_LIBS})
    target_link_options(${name} PRIVATE "-Wl,--version-script=${ARG_EXPORTS}" "-Wl,--no-undefined")
    set_target_properties(${name} PROPERTIES
        VERSION ${ARG_VERSION} SOVERSION ${ARG_SOVERSION}
        LINK_DEPENDS ${ARG_EXPORTS})
    target_include_directories(${name} INTERFACE
        $<BUILD_INTERFACE:${ARG_HEADER_DIR}>
        $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/ternavo>)
endfunction()
