# The insects' online events and records need the sample data's ant, spider, bee, large spider, web and both dragons.
if(TARGET sampledata)
  vexara_add_fuzz(fuzz_insect_event SOURCES ${CMAKE_CURRENT_LIST_DIR}/InsectEventFuzz.cpp LIBS game datakit sampledata)
endif()
