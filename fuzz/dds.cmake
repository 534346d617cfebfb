vexara_add_fuzz(fuzz_dds SOURCES ${CMAKE_CURRENT_LIST_DIR}/DdsFuzz.cpp LIBS graphics)
vexara_add_fuzz(fuzz_shader_blob SOURCES ${CMAKE_CURRENT_LIST_DIR}/ShaderBlobFuzz.cpp LIBS platform)
