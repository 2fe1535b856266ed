cmake_minimum_required(VERSION 3.25)
# Fails when a file of app/shell includes a header of a feature folder: the shell must not know
# the features it hosts, or each new feature would edit it again.
# cmake -DAPP=<app folder> -P shellknowsnofeature.cmake
set(features scripts prompter speech devices account studio machine)
file(GLOB shell_files ${APP}/shell/*.h ${APP}/shell/*.cpp)
set(found "")
foreach(file ${shell_files})
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line ${includes})
        string(REGEX REPLACE ".*\"([^\"]+)\".*" "\\1" header "${line}")
        string(REGEX MATCH "^[^/]+" folder "${header}")
        # engine/ and core/ share folder names with features; only app/<feature>/ counts.
        if(folder IN_LIST features AND EXISTS ${APP}/${header})
            list(APPEND found "${file}: ${header}")
        endif()
    endforeach()
endforeach()
if(found)
    list(JOIN found "\n  " lines)
    message(FATAL_ERROR "app/shell includes feature headers:\n  ${lines}")
endif()
