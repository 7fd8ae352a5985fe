# Service link: the line splitter, the UTF-16 decoder, and a received line's
# whole way through the envelope reader to what RPCClient makes of it.
quarnel_add_fuzzer(fuzz_line_splitter ${CMAKE_CURRENT_LIST_DIR}/fuzz_line_splitter.cpp quarnel_runtime)
quarnel_add_fuzzer(fuzz_utf16_decoder ${CMAKE_CURRENT_LIST_DIR}/fuzz_utf16_decoder.cpp quarnel_runtime)
quarnel_add_fuzzer(fuzz_envelope_reader "${CMAKE_CURRENT_LIST_DIR}/fuzz_envelope_reader.cpp;${CMAKE_CURRENT_LIST_DIR}/quiet_log.cpp" quarnel_client)
# The instance channel: a request as another start sends it, a reply as a command reads it.
quarnel_add_fuzzer(fuzz_instance_request ${CMAKE_CURRENT_LIST_DIR}/fuzz_instance_request.cpp quarnel_desktop)
