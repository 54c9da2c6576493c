# The programs that ship carry no debug information: after the link their debug
# information moves to a file beside them (<program>.exe.debug), which the program names
# in its .gnu_debuglink section, so a debugger still reads a crash of the shipped file.
# The tests run the stripped program, and the client embeds the stripped agent.
#   vexa_strip_shipping_program(target)
if(NOT CMAKE_OBJCOPY)
  message(FATAL_ERROR "no objcopy for ${VEXA_TRIPLET}: install binutils-mingw-w64")
endif()

function(vexa_strip_shipping_program target)
  set(program $<TARGET_FILE:${target}>)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${program} ${program}.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${program}.debug ${program}
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    COMMENT "Moving the debug information of ${target} to $<TARGET_FILE_NAME:${target}>.debug"
    VERBATIM)
  set_property(TARGET ${target} APPEND PROPERTY ADDITIONAL_CLEAN_FILES ${program}.debug)
endfunction()
