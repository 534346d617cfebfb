# The physics layer over Bullet: the only code that includes Bullet headers,
# so the library's include path stays private to it. The world importer
# (libbullet-extras-dev) reads the library's part of collision files.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET GLOBAL bullet)
find_library(BULLET_WORLD_IMPORTER BulletWorldImporter REQUIRED)
find_library(BULLET_FILE_LOADER BulletFileLoader REQUIRED)
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/PhysicsTypes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PhysicsHeap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Shape.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Body.cpp
  ${CMAKE_CURRENT_LIST_DIR}/World.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NarrowPhase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ContactScales.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SharedSolver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GroupFilter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Character.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CollisionFile.cpp
)
target_link_libraries(platform PRIVATE ${BULLET_WORLD_IMPORTER} ${BULLET_FILE_LOADER} PkgConfig::BULLET)
