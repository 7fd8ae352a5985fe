# Service link: the line splitter, the UTF-16 decoder and the envelope reader.
quarnel_add_fuzzer(fuzz_line_splitter ${CMAKE_CURRENT_LIST_DIR}/fuzz_line_splitter.cpp quarnel_runtime)
quarnel_add_fuzzer(fuzz_utf16_decoder ${CMAKE_CURRENT_LIST_DIR}/fuzz_utf16_decoder.cpp quarnel_runtime)
# The envelope reader alone, without the procedure bodies and records.
quarnel_add_fuzzer(fuzz_envelope_reader ${CMAKE_CURRENT_LIST_DIR}/fuzz_envelope_reader.cpp quarnel_runtime)
target_sources(fuzz_envelope_reader PRIVATE ${CMAKE_SOURCE_DIR}/src/protocol/rpc_common.cpp)
