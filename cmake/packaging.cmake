# Debian packages with CPack (cpack -G DEB in the build directory): liborvalisx<SONAME>
# (both libraries), liborvalisx-dev (headers, link name, CMake and pkg-config files,
# examples), orvalisx-tools (the program, its man pages and completion) and, when the
# module is built, python3-orvalisx. dpkg-shlibdeps finds the Debian runtime packages each
# one needs. Every installed binary finds its libraries by a relative RPATH, so an unpacked
# tree works where it lies.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvalisx)
set(CPACK_PACKAGE_VENDOR "OrvalisX developers")
# The Maintainer field: DEBFULLNAME and DEBEMAIL, as Debian's own tools take them, else the project's address.
set(orvalisx_maintainer "OrvalisX developers <orvalisx@example.org>")
if(DEFINED ENV{DEBEMAIL} AND DEFINED ENV{DEBFULLNAME})
  set(orvalisx_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
endif()
set(ORVALISX_DEB_MAINTAINER "${orvalisx_maintainer}" CACHE STRING "Maintainer field of the Debian packages")
set(CPACK_PACKAGE_CONTACT "${ORVALISX_DEB_MAINTAINER}")
# The license the copyright file names (a short name, and its text from a file when it is not a common one).
set(ORVALISX_LICENSE "none" CACHE STRING "License field of the packages' copyright file")
set(ORVALISX_LICENSE_FILE "" CACHE FILEPATH "Text of that license, for the copyright file")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Numerical components over typed views of caller memory")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# shlibs for the two libraries (>= this version), so that dpkg-shlibdeps of other packages finds them, and
# the ldconfig trigger (CPack's postinst and postrm also call ldconfig: lintian's maintscript-calls-ldconfig
# warning, harmless beside the trigger).
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Stripped binaries. A build with debug information (RelWithDebInfo, Debug) puts it in -dbgsym packages
# (CPack splits it off, then strips); the Release build has none to keep (-O3 without -g), so CPack just
# strips it and makes no -dbgsym package.
if(CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Debug)$")
  set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
else()
  set(CPACK_STRIP_FILES ON)
endif()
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
# The module is built for one Python version and against numpy's C ABI (pybind11 reads numpy's arrays
# through it): python3-numpy-abiN is what Debian's numpy packages provide for that ABI.
if(DEFINED Python3_VERSION_MAJOR)
  math(EXPR orvalisx_python_next "${Python3_VERSION_MINOR} + 1")
  set(orvalisx_numpy_depends python3-numpy)
  find_file(orvalisx_numpy_config numpy/_numpyconfig.h PATHS ${Python3_NumPy_INCLUDE_DIRS} NO_DEFAULT_PATH)
  if(orvalisx_numpy_config)
    # NPY_ABI_VERSION is 0x1000000 + the ABI number.
    file(STRINGS ${orvalisx_numpy_config} orvalisx_numpy_abi REGEX "#define NPY_ABI_VERSION 0x[0-9A-Fa-f]+")
    string(REGEX MATCH "0x[0-9A-Fa-f]+" orvalisx_numpy_abi "${orvalisx_numpy_abi}")
    math(EXPR orvalisx_numpy_abi "${orvalisx_numpy_abi} - 0x1000000")
    string(APPEND orvalisx_numpy_depends ", python3-numpy-abi${orvalisx_numpy_abi}")
  endif()
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
      "python3 (>= ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}), python3 (<< ${Python3_VERSION_MAJOR}.${orvalisx_python_next}), ${orvalisx_numpy_depends}")
endif()
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "OrvalisX numerical components: liborvalisx and libkestrum")
set(CPACK_COMPONENT_DEV_DESCRIPTION "OrvalisX development files: headers, CMake and pkg-config files, examples")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "The orvalisx command: every OrvalisX component from the shell")
set(CPACK_COMPONENT_PYTHON_DESCRIPTION "The orvalisx Python module on numpy arrays")
set(CPACK_COMPONENT_DEV_DEPENDS runtime)
set(CPACK_COMPONENT_TOOLS_DEPENDS runtime)
set(CPACK_COMPONENT_PYTHON_DEPENDS runtime)
# Each package's copyright file (machine-readable) and changelog, in /usr/share/doc/PACKAGE.
string(TIMESTAMP orvalisx_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(TIMESTAMP orvalisx_copyright_years "%Y" UTC)
if(ORVALISX_LICENSE_FILE)
  file(STRINGS ${ORVALISX_LICENSE_FILE} orvalisx_license_lines)
  list(TRANSFORM orvalisx_license_lines REPLACE "^$" ".")
  list(TRANSFORM orvalisx_license_lines PREPEND " ")
  list(JOIN orvalisx_license_lines "\n" orvalisx_license_text)
else()
  set(orvalisx_license_text " OrvalisX has no license yet: until its developers choose one, they keep every right to it.")
endif()
set(orvalisx_doc ${PROJECT_BINARY_DIR}/debian-doc)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${orvalisx_doc}/copyright @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${orvalisx_doc}/changelog @ONLY)
execute_process(COMMAND gzip -9nf ${orvalisx_doc}/changelog COMMAND_ERROR_IS_FATAL ANY)
set(orvalisx_packaged_components runtime dev tools)
if(ORVALISX_BUILD_PYTHON)
  list(APPEND orvalisx_packaged_components python)
endif()
foreach(component IN LISTS orvalisx_packaged_components)
  string(TOUPPER ${component} upper)
  install(FILES ${orvalisx_doc}/copyright ${orvalisx_doc}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME} COMPONENT ${component})
endforeach()
# Only what is installed: no test or benchmark component.
get_cmake_property(orvalisx_components COMPONENTS)
set(CPACK_COMPONENTS_ALL ${orvalisx_components})
list(FILTER CPACK_COMPONENTS_ALL INCLUDE REGEX "^(runtime|dev|tools|python)$")
include(CPack)
