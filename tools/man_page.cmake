# Writes the man page of orvalisx or of one of its subcommands from its --help, with help2man:
#   cmake -DHELP2MAN=... -DPROGRAM=... -DCOMMAND="filter iir" -DVERSION=... -DOUTPUT=... -P man_page.cmake
# OUTPUT names the page (page.1); what is left is OUTPUT.gz.
# COMMAND empty gives the page of the program itself.
string(REPLACE " " ";" command_words "${COMMAND}")
execute_process(COMMAND ${PROGRAM} ${command_words} --help OUTPUT_VARIABLE help RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${PROGRAM} ${COMMAND} --help failed")
endif()
# The first line of --help describes the command; it becomes the NAME line.
string(REGEX MATCH "^[^\n]*" summary "${help}")
string(REGEX REPLACE "[.]$" "" summary "${summary}")
string(REGEX REPLACE "^orvalisx: " "" summary "${summary}")
string(STRIP "${PROGRAM} ${COMMAND}" invocation)
execute_process(COMMAND ${HELP2MAN} --no-info --section 1 --version-string ${VERSION} --name "${summary}"
                        --output ${OUTPUT} "${invocation}"
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "help2man failed for '${COMMAND}'")
endif()
# help2man titles the page after the program; a subcommand's page is orvalisx-COMMAND, and so is its
# NAME line, in the "name \- summary" form that lexgrog reads for man -k.
if(COMMAND)
  string(REPLACE " " "-" page "orvalisx ${COMMAND}")
  string(TOUPPER "${page}" title)
  string(REPLACE "-" "\\-" name "${page}")
  file(READ ${OUTPUT} text)
  string(REGEX REPLACE "\n\\.TH [^\"]*\"1\"" "\n.TH ${title} \"1\"" text "${text}")
  string(REPLACE ".SH NAME\norvalisx ${COMMAND} \\-" ".SH NAME\n${name} \\-" text "${text}")
  file(WRITE ${OUTPUT} "${text}")
endif()
# Installed gzipped, as man-db reads them (-n: no name or time in the file, so builds agree).
execute_process(COMMAND gzip -9nf ${OUTPUT} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip failed for ${OUTPUT}")
endif()
