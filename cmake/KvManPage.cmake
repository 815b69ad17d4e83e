# Makes one manual page from a program's --help and --version with help2man, gzipped:
#   cmake -DHELP2MAN=... -DGZIP=... -DPROGRAM=path -DNAME=name -DSUMMARY=text -DOUTPUT=page.1
#         -P KvManPage.cmake                                  (writes page.1.gz)
# A program that does not answer --help and --version with exit code 0 within a minute gets a
# short stand-in page and a warning, so that the build goes on; the package test insists on both
# switches for every installed program.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
          ${HELP2MAN} --no-info --section=1 --source=Korvalin "--name=${SUMMARY}"
          --output=${OUTPUT} ${PROGRAM}
  RESULT_VARIABLE result
  ERROR_VARIABLE errors
  TIMEOUT 60)
if(NOT result EQUAL 0)
  string(TOUPPER "${NAME}" title)
  message(WARNING "${NAME}: help2man could not read --help and --version (${result}: ${errors}); "
                  "a short manual page stands in")
  file(WRITE "${OUTPUT}"
       ".TH ${title} \"1\" \"\" \"Korvalin\" \"User Commands\"\n"
       ".SH NAME\n${NAME} \\- ${SUMMARY}\n"
       ".SH DESCRIPTION\nSee \\fB${NAME} \\-\\-help\\fR.\n")
endif()
execute_process(COMMAND ${GZIP} -9 -n -f ${OUTPUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NAME}: cannot compress ${OUTPUT}")
endif()
