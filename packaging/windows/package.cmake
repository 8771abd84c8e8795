# The Windows zip (CPack ZIP, scripts/build-windows): unpacked, a user runs
# bin\cube_demo.exe, and a developer compiles against include\ and links
# against lib\ (library/ installs those). Everything sits in one folder named
# after the package: cube-demo-VERSION-win64\ (or -win32\).
install(TARGETS cube_demo cube_capture RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/windows/README.txt ${CMAKE_CURRENT_SOURCE_DIR}/copyright
        DESTINATION . COMPONENT programs)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_SYSTEM_NAME win32)
endif()
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME cube-demo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Cube demo developers")
set(CPACK_PACKAGE_FILE_NAME cube-demo-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR}/package)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
# The programs and the DLL go without their symbol tables.
set(CPACK_STRIP_FILES ON)
include(CPack)
