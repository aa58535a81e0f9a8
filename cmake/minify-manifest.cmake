# Writes the manifest IN to OUT without its comments and indentation
# (cmake -P; see TovManifest.cmake). Windows reads the same XML either way.
#   -DIN= -DOUT=
cmake_minimum_required(VERSION 3.20)
file(READ "${IN}" xml)
while(TRUE)
  string(FIND "${xml}" "<!--" open)
  if(open EQUAL -1)
    break()
  endif()
  string(SUBSTRING "${xml}" ${open} -1 rest)
  string(FIND "${rest}" "-->" close)
  if(close EQUAL -1)
    message(FATAL_ERROR "${IN}: a comment is not closed")
  endif()
  math(EXPR after "${open} + ${close} + 3")
  string(SUBSTRING "${xml}" 0 ${open} head)
  string(SUBSTRING "${xml}" ${after} -1 tail)
  set(xml "${head}${tail}")
endwhile()
# Line breaks with their indentation: nothing between tags, one space
# inside a tag whose attributes run over several lines.
string(REGEX REPLACE ">[ \t\r\n]+<" "><" xml "${xml}")
string(REGEX REPLACE "[\r\n]+[ \t]*" " " xml "${xml}")
string(STRIP "${xml}" xml)
file(WRITE "${OUT}" "${xml}")
