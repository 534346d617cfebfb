# The sample data's online objects by family, as peers' records reach them:
# they need the sample-data builder's library for their files.
if(TARGET sampledata)
  foreach(family Vehicle Flyer Walker Mothership)
    string(TOLOWER ${family} name)
    vexara_add_fuzz(fuzz_${name}_sync SOURCES ${CMAKE_CURRENT_LIST_DIR}/objects/${family}SyncFuzz.cpp
                    LIBS game datakit sampledata)
  endforeach()
endif()
