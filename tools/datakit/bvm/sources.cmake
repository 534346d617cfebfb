target_sources(datakit PRIVATE ${CMAKE_CURRENT_LIST_DIR}/BvmAssembler.cpp)
# The assembler encodes with the machine's own instruction table.
target_link_libraries(datakit PUBLIC script)
