# Debian packages with CPack (cpack -G DEB in the build directory): liborvalisx<SONAME>
# (both libraries), liborvalisx-dev (headers, link name, CMake and pkg-config files,
# examples), orvalisx-tools (the program, its man pages and completion) and, when the
# module is built, python3-orvalisx. dpkg-shlibdeps finds the Debian runtime packages each
# one needs. Every installed binary finds its libraries by a relative RPATH, so an unpacked
# tree works where it lies.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvalisx)
set(CPACK_PACKAGE_VENDOR "OrvalisX developers")
set(CPACK_PACKAGE_CONTACT "OrvalisX developers <orvalisx@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Numerical components over typed views of caller memory")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps finds liborvalisx (another component's) where the build put it; the
# dependency on its package comes from the component dependencies below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME liborvalisx${ORVALISX_SOVERSION})
set(CPACK_DEBIAN_DEV_PACKAGE_NAME liborvalisx-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME orvalisx-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-orvalisx)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
# The module is built for one Python version and imports numpy.
if(DEFINED Python3_VERSION_MAJOR)
  math(EXPR orvalisx_python_next "${Python3_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
      "python3 (>= ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}), python3 (<< ${Python3_VERSION_MAJOR}.${orvalisx_python_next}), python3-numpy")
endif()
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "OrvalisX numerical components: liborvalisx and libkestrum")
set(CPACK_COMPONENT_DEV_DESCRIPTION "OrvalisX development files: headers, CMake and pkg-config files, examples")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "The orvalisx command: every OrvalisX component from the shell")
set(CPACK_COMPONENT_PYTHON_DESCRIPTION "The orvalisx Python module on numpy arrays")
set(CPACK_COMPONENT_DEV_DEPENDS runtime)
set(CPACK_COMPONENT_TOOLS_DEPENDS runtime)
set(CPACK_COMPONENT_PYTHON_DEPENDS runtime)
# Only what is installed: no test or benchmark component.
get_cmake_property(orvalisx_components COMPONENTS)
set(CPACK_COMPONENTS_ALL ${orvalisx_components})
list(FILTER CPACK_COMPONENTS_ALL INCLUDE REGEX "^(runtime|dev|tools|python)$")
include(CPack)
