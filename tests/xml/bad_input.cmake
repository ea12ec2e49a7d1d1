# xmltool on files that are not what it expects: one line naming the cause, the exit status its
# --help gives (1: not found, not well-formed, unreadable), never a crash.
set(bad ${PROJECT_SOURCE_DIR}/tests/fixtures/bad-input)
set(tool $<TARGET_FILE:xmltool>)
vantrel_add_output_test(xmltool_missing_file STATUS 1 ONE_LINE
    PATTERN "missing.xml: No such file or directory" COMMAND ${tool} check ${bad}/missing.xml)
vantrel_add_output_test(xmltool_check_directory STATUS 1 ONE_LINE
    PATTERN "bad-input: Is a directory" COMMAND ${tool} check ${bad})
vantrel_add_output_test(xmltool_count_directory STATUS 1 ONE_LINE
    PATTERN "bad-input: Is a directory" COMMAND ${tool} count ${bad})
vantrel_add_output_test(xmltool_recode_into_directory STATUS 1 ONE_LINE
    PATTERN "bad-input: Is a directory" COMMAND ${tool} recode ${bad}/odd-utf16.xml ${bad} utf-8)
vantrel_add_output_test(xmltool_empty_file STATUS 1 ONE_LINE
    PATTERN "empty.xml: 0 bytes to 0 wide chars, Empty document" COMMAND ${tool} check ${bad}/empty.xml)
vantrel_add_output_test(xmltool_binary_file STATUS 1 ONE_LINE
    PATTERN "binary.bin: 25 bytes to 4 wide chars, No root element"
    COMMAND ${tool} check ${bad}/binary.bin)
vantrel_add_output_test(xmltool_check_odd_utf16 STATUS 1 ONE_LINE
    PATTERN "odd-utf16.xml: truncated UTF-16 text: 11 bytes, an odd count"
    COMMAND ${tool} check ${bad}/odd-utf16.xml)
vantrel_add_output_test(xmltool_find_odd_utf16 STATUS 1 ONE_LINE
    PATTERN "odd-utf16.xml: truncated UTF-16 text" COMMAND ${tool} find ${bad}/odd-utf16.xml /a)
vantrel_add_output_test(xmltool_unreadable_file STATUS 1 ONE_LINE
    PATTERN "unreadable-empty.xml: Permission denied" UNREADABLE ${bad}/empty.xml
    COMMAND ${tool} check)
vantrel_add_output_test(xmltool_non_ascii_path STATUS 0 ONE_LINE
    PATTERN "nön-äscii €.xml: well-formed" COMMAND ${tool} check "${bad}/nön-äscii €.xml")
vantrel_add_output_test(xmltool_find_in_non_ascii_path STATUS 0 ONE_LINE
    PATTERN "^/a\tä\n$" COMMAND ${tool} find "${bad}/nön-äscii €.xml" /a)
