# Third-party libraries, all from Debian's packages (scripts/install-deps.sh). Each becomes an imported target so
# that only the folders allowed to see it link it.
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(CURL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(Boost 1.74 REQUIRED)
find_package(GTest REQUIRED)

pkg_check_modules(ENET REQUIRED IMPORTED_TARGET libenet)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)

find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation)
find_library(RECAST_LIB Recast)
find_library(DETOUR_LIB Detour)
find_library(DETOUR_CROWD_LIB DetourCrowd)
find_library(DETOUR_TILECACHE_LIB DetourTileCache)
if(RECAST_INCLUDE_DIR AND RECAST_LIB AND DETOUR_LIB)
  add_library(hushling_recast INTERFACE)
  target_include_directories(hushling_recast SYSTEM INTERFACE ${RECAST_INCLUDE_DIR})
  target_link_libraries(hushling_recast INTERFACE ${DETOUR_TILECACHE_LIB} ${DETOUR_CROWD_LIB} ${DETOUR_LIB}
                                                  ${RECAST_LIB})
endif()

if(HUSHLING_BENCH)
  find_package(benchmark REQUIRED)
endif()
