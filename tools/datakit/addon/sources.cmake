target_sources(datakit PRIVATE ${CMAKE_CURRENT_LIST_DIR}/AddonConfigWriter.cpp)
# Add-on configurations are enciphered with the cipher library.
target_link_libraries(datakit PRIVATE crypto++)
