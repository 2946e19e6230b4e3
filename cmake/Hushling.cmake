# Build helpers shared by every folder.

add_library(hushling_options INTERFACE)
target_compile_options(hushling_options INTERFACE -Wall -Wextra -Wpedantic -Wno-unused-parameter
                                                  -Wno-missing-field-initializers)
target_include_directories(hushling_options INTERFACE ${PROJECT_SOURCE_DIR})
target_link_libraries(hushling_options INTERFACE Threads::Threads)
if(HUSHLING_SHARED)
  # Programs compile position-independent exactly as the libraries do, so that all share one precompiled header.
  target_compile_options(hushling_options INTERFACE -fPIC)
endif()
if(HUSHLING_SANITIZE)
  target_compile_options(hushling_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                    -fno-sanitize-recover=undefined)
  target_link_options(hushling_options INTERFACE -fsanitize=address,undefined)
  target_compile_definitions(hushling_options INTERFACE HUSHLING_SANITIZED=1)
endif()
if(HUSHLING_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "HUSHLING_FUZZ needs clang (libFuzzer); use the fuzz preset")
  endif()
  # Every library gets the fuzzer's coverage hooks; only the harnesses link the fuzzer's own main
  # (tests/fuzz). The function-type check is off: under clang 14 it stops the engine's component code.
  target_compile_options(hushling_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                                                    -fno-sanitize=function -fno-sanitize-recover=undefined
                                                    -fno-omit-frame-pointer)
  target_link_options(hushling_options INTERFACE -fsanitize=address,undefined)
  target_compile_definitions(hushling_options INTERFACE HUSHLING_SANITIZED=1)
endif()

# One precompiled header shared by every library: the standard headers and JSON that nearly all of them include.
add_library(hushling_pch STATIC ${PROJECT_SOURCE_DIR}/cmake/pch.cpp)
target_link_libraries(hushling_pch PUBLIC hushling_options nlohmann_json::nlohmann_json)
target_precompile_headers(hushling_pch PUBLIC
  <algorithm> <cstdint> <functional> <memory> <optional> <string> <string_view> <unordered_map> <utility>
  <vector> <nlohmann/json.hpp>)

# hushling_library(<target> [DEPS <targets...>] [PRIVATE_DEPS <targets...>] [EXCLUDE <subfolders...>])
# A static library from every .cpp of the calling folder (recursively, minus the excluded subfolders, which are
# libraries of their own), with a header self-containment check.
function(hushling_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(excluded ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${excluded}/")
    list(FILTER headers EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${excluded}/")
  endforeach()
  if(sources)
    if(HUSHLING_SHARED)
      add_library(${target} SHARED ${sources} ${headers})
      set_property(GLOBAL APPEND PROPERTY HUSHLING_SHARED_LIBRARIES ${target})
    else()
      add_library(${target} STATIC ${sources} ${headers})
    endif()
    target_link_libraries(${target} PUBLIC hushling_options ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    target_precompile_headers(${target} REUSE_FROM hushling_pch)
    target_link_libraries(${target} PRIVATE nlohmann_json::nlohmann_json)
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE hushling_options ${ARG_DEPS})
  endif()
  if(HUSHLING_HEADER_CHECK AND headers)
    set(check_sources)
    foreach(header ${headers})
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${header})
      string(MAKE_C_IDENTIFIER ${rel} id)
      set(check ${CMAKE_CURRENT_BINARY_DIR}/header_check/${id}.cpp)
      if(NOT EXISTS ${check})
        file(WRITE ${check} "#include \"${rel}\"\n")
      endif()
      list(APPEND check_sources ${check})
    endforeach()
    add_library(${target}_header_check OBJECT ${check_sources})
    target_link_libraries(${target}_header_check PRIVATE ${target} ${ARG_PRIVATE_DEPS})
    # Built with the tests so that a header that no longer stands alone fails the build.
    set_property(GLOBAL APPEND PROPERTY HUSHLING_HEADER_CHECKS ${target}_header_check)
  endif()
endfunction()

# hushling_test(<name> SOURCES <files...> DEPS <targets...>): one GoogleTest executable registered with ctest.
function(hushling_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE hushling_options ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_precompile_headers(${name} REUSE_FROM hushling_pch)
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                       PROPERTIES ENVIRONMENT "HUSHLING_DATA=${PROJECT_SOURCE_DIR}/data")
endfunction()

# hushling_link_whole(<target> <libraries...>): links libraries whole, so that components registered only by
# static initialisers in them (and named only by data) are not dropped by the linker.
# The archive is named once more inside --whole-archive (CMake's WHOLE_ARCHIVE feature refuses a library that
# also reaches the link through another target's dependencies); the linker takes each member once. A shared
# library is kept needed even where the program calls nothing of it, so that its initialisers run.
function(hushling_link_whole target)
  foreach(lib ${ARGN})
    target_link_libraries(${target} PRIVATE ${lib})
    get_target_property(type ${lib} TYPE)
    # One SHELL: group per library: CMake de-duplicates repeated plain options, which would drop the later flags.
    if(type STREQUAL "SHARED_LIBRARY")
      target_link_options(${target} PRIVATE "SHELL:-Wl,--push-state,--no-as-needed $<TARGET_FILE:${lib}> -Wl,--pop-state")
    else()
      target_link_options(${target} PRIVATE "SHELL:-Wl,--whole-archive $<TARGET_FILE:${lib}> -Wl,--no-whole-archive")
    endif()
  endforeach()
endfunction()

# The platform modules whose components scenes and templates name: every program that loads the game's scenes
# links them whole, so a scene reads the same in the game and in its tests.
set(HUSHLING_SCENE_MODULES platform_engine platform_physics platform_navigation platform_navphysics platform_audio
    platform_animation platform_render platform_ui platform_hub platform_accounts)
