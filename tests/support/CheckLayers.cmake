# Checks that includes point down the layer list:
#   cmake -DROOT=<source folder> -DLAYERS=<layer,layer,...> -P CheckLayers.cmake
# LAYERS is the top-level CMakeLists.txt's VEXARA_LAYERS, lowest first, joined
# with commas. A source or header of one layer may include the headers of its
# own layer and of the layers before it; it may not include a later layer's.
# Outside platform/, no layer includes the headers of the libraries the
# platform layers wrap (SDL, GL, EGL, epoxy, X11, Bullet, FFmpeg, FreeType),
# and only script/host includes AngelScript's. Prints one line per breach and
# fails when there is any.
if(NOT ROOT OR NOT LAYERS)
  message(FATAL_ERROR "CheckLayers: ROOT and LAYERS are required")
endif()
string(REPLACE "," ";" layers "${LAYERS}")

set(platform_headers "^(SDL|SDL2/|GL/|EGL/|epoxy/|X11/|bt[A-Z]|Bullet|LinearMath/|libav|libsw|ft2build|freetype)")
set(breaches 0)
set(checked 0)
list(LENGTH layers count)
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  list(GET layers ${index} layer)
  if(NOT IS_DIRECTORY "${ROOT}/${layer}")
    continue()
  endif()
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${ROOT}"
       "${ROOT}/${layer}/*.h" "${ROOT}/${layer}/*.hpp" "${ROOT}/${layer}/*.inl" "${ROOT}/${layer}/*.cpp")
  list(SORT files)
  foreach(file ${files})
    math(EXPR checked "${checked} + 1")
    file(STRINGS "${ROOT}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line ${lines})
      if(line MATCHES "#[ \t]*include[ \t]*\"([^/\"]+)/([^\"]*)\"")
        set(target_layer "${CMAKE_MATCH_1}")
        list(FIND layers "${target_layer}" target_index)
        if(target_index GREATER index)
          message("LAYERING: ${file} (layer ${layer}) includes \"${CMAKE_MATCH_1}/${CMAKE_MATCH_2}\" of the higher layer ${target_layer}")
          math(EXPR breaches "${breaches} + 1")
        endif()
      elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
        set(header "${CMAKE_MATCH_1}")
        if(NOT layer STREQUAL "platform" AND header MATCHES "${platform_headers}")
          message("LAYERING: ${file} (layer ${layer}) includes <${header}>, which only platform/ may include")
          math(EXPR breaches "${breaches} + 1")
        elseif(header MATCHES "^angelscript" AND NOT file MATCHES "^script/host/")
          message("LAYERING: ${file} (layer ${layer}) includes <${header}>, which only script/host may include")
          math(EXPR breaches "${breaches} + 1")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "CheckLayers: no sources found under ${ROOT} for the layers ${LAYERS}")
endif()
if(breaches GREATER 0)
  message(FATAL_ERROR "CheckLayers: ${breaches} include(s) against the layer order (${LAYERS})")
endif()
message("CheckLayers: ${checked} files of ${count} layers include only downwards")
