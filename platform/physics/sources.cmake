# The physics layer over Bullet: the only code that includes Bullet headers,
# so the library's include path stays private to it.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET GLOBAL bullet)
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/PhysicsTypes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Shape.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Body.cpp
  ${CMAKE_CURRENT_LIST_DIR}/World.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GroupFilter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Character.cpp
)
target_link_libraries(platform PRIVATE PkgConfig::BULLET)
