# Build conventions shared by every folder.
#
#   zd_library(<name> [SHARED] [DEPS <targets...>] [PRIVATE_DEPS <targets...>] [PKG <pkg-config modules...>])
#     One library from the .cpp files directly in the calling folder: static,
#     or with SHARED a shared library (the frameworks the program and its
#     plug-ins share, so that a plug-in never carries a second copy of them).
#     Symbols keep the default visibility; cmake/Install.cmake installs the
#     shared ones.
#     Include paths: the repository root and frameworks/, so code includes
#     "foundation/Value.h" or "canvas/GraphicView.h".
#
#   zd_test(<name> [DEPS <targets...>])
#     One GoogleTest binary from the .cpp files directly in the calling folder,
#     registered with CTest (each test case separately) and labelled <name>.
#
#   zd_plugin(<name> [DEPS <targets...>] [PKG <modules...>])
#     A shared module (dlopen'ed plug-in) from the .cpp files of the folder.

set(ZD_INCLUDE_ROOTS ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/frameworks)

# A build of standalone programs only (the fuzzers) may turn this off and
# link every framework statically.
if(NOT DEFINED ZD_SHARED_FRAMEWORKS)
  set(ZD_SHARED_FRAMEWORKS ON)
endif()

function(_zd_pkg target visibility)
  foreach(mod IN LISTS ARGN)
    string(MAKE_C_IDENTIFIER "ZDPKG_${mod}" var)
    if(NOT TARGET PkgConfig::${var})
      pkg_check_modules(${var} REQUIRED IMPORTED_TARGET GLOBAL ${mod})
    endif()
    target_link_libraries(${target} ${visibility} PkgConfig::${var})
  endforeach()
endfunction()

function(zd_library name)
  cmake_parse_arguments(A "SHARED" "" "DEPS;PKG;SOURCES;PRIVATE_DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs AND NOT A_SOURCES)
    # A folder whose code is headers only so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${ZD_INCLUDE_ROOTS})
    target_link_libraries(${name} INTERFACE ${A_DEPS})
    _zd_pkg(${name} INTERFACE ${A_PKG})
    return()
  endif()
  if(A_SHARED AND ZD_SHARED_FRAMEWORKS)
    add_library(${name} SHARED ${srcs} ${A_SOURCES})
  else()
    add_library(${name} STATIC ${srcs} ${A_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC ${ZD_INCLUDE_ROOTS})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  target_link_libraries(${name} PRIVATE ${A_PRIVATE_DEPS})
  _zd_pkg(${name} PUBLIC ${A_PKG})
  # The application's folders still depend on each other in a circle: a
  # member pulled in on the second pass over the circle (by a template
  # instance it happens to hold) may need members of folders listed before
  # it, so the circle is listed a third time.
  if(NOT (A_SHARED AND ZD_SHARED_FRAMEWORKS))
    set_property(TARGET ${name} PROPERTY LINK_INTERFACE_MULTIPLICITY 3)
  endif()
endfunction()

set(ZD_TESTS_SOURCE_DIR ${CMAKE_SOURCE_DIR}/tests)

function(zd_plugin name)
  cmake_parse_arguments(A "" "" "DEPS;PKG;SOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} MODULE ${srcs} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${ZD_INCLUDE_ROOTS})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  _zd_pkg(${name} PRIVATE ${A_PKG})
  set_target_properties(${name} PROPERTIES PREFIX "")
  # The program loads every plug-in of the tree: building the program (as
  # ./run does) builds them too. Test plug-ins are the tests' own.
  cmake_path(IS_PREFIX ZD_TESTS_SOURCE_DIR "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE in_tests)
  if(TARGET ZorvDravel AND NOT in_tests)
    add_dependencies(ZorvDravel ${name})
  endif()
endfunction()

# ONLY_ELSEWHERE names tests (a gtest filter) that the folder runs by a
# command of its own (on a real X server): they are not listed one by one.
# The time limit of the heaviest tests: it only catches a hang, and the
# sanitizer build draws several times slower, more so on a busy machine.
set(ZD_SLOW_TEST_LIMIT 300)
if(ZD_SANITIZE)
  set(ZD_SLOW_TEST_LIMIT 900)
endif()

function(zd_test name)
  cmake_parse_arguments(A "" "ONLY_ELSEWHERE" "DEPS;PKG;SOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs AND NOT A_SOURCES)
    return()
  endif()
  set(bin test_${name})
  add_executable(${bin} ${srcs} ${A_SOURCES})
  target_include_directories(${bin} PRIVATE ${ZD_INCLUDE_ROOTS} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${bin} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  _zd_pkg(${bin} PRIVATE ${A_PKG})
  target_compile_definitions(${bin} PRIVATE
    ZD_SOURCE_DIR="${CMAKE_SOURCE_DIR}" ZD_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # Each test process gets its own home and XDG folders (see tests/isolated.sh).
  set_target_properties(${bin} PROPERTIES CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tests/isolated.sh)
  # Listing the tests starts the binary, which under the sanitizer on a busy
  # machine takes far longer than the default five seconds.
  set(_filter)
  if(A_ONLY_ELSEWHERE)
    set(_filter TEST_FILTER "-${A_ONLY_ELSEWHERE}")
  endif()
  gtest_discover_tests(${bin}
    ${_filter}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    TEST_PREFIX "${name}."
    PROPERTIES LABELS ${name})
endfunction()

# Benchmarks are built on request only (target "benchmarks"), never by ./test.
function(zd_benchmark name)
  cmake_parse_arguments(A "" "" "DEPS;PKG;SOURCES" ${ARGN})
  add_executable(${name} EXCLUDE_FROM_ALL ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${ZD_INCLUDE_ROOTS})
  find_package(benchmark REQUIRED)
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark)
  _zd_pkg(${name} PRIVATE ${A_PKG})
  if(NOT TARGET benchmarks)
    add_custom_target(benchmarks)
  endif()
  add_dependencies(benchmarks ${name})
endfunction()
