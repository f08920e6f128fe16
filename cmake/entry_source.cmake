# Writes OUT as IN's text after a #line that names IN, and only when that text changed:
#
#   cmake -DIN=KELPOCFG.cpp -DOUT=build/entry_source/KELPOCFG.cpp -P entry_source.cmake
#
# A quoted include is looked for beside the file that holds it before the include roots;
# beside the copy there is nothing, so only the layers' roots are searched. The #line
# keeps the compiler's messages and the debugger on IN.
file(READ "${IN}" text)
file(WRITE "${OUT}.new" "#line 1 \"${IN}\"\n${text}")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUT}.new" "${OUT}")
file(REMOVE "${OUT}.new")
