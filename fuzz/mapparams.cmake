# The map parameter file, weather environments and tree rules (the sample
# parameter file is a seed).
if(TARGET sampledata)
  vexara_add_fuzz(fuzz_map_params SOURCES ${CMAKE_CURRENT_LIST_DIR}/MapParamsFuzz.cpp LIBS map datakit sampledata)
endif()
