# Each part of the program is reached through an include root of its own: a folder of
# the build that holds one link, named as the part's folder, to that folder. A target
# gets the roots of the parts that it links and of none other, so that an include of a
# part it does not stand on does not compile. tests/source/layers.sh says the same
# rules in words, and checks what the compiler cannot (Qt and Windows' own headers).
function(part_include_root target folder)
    set(root ${PROJECT_BINARY_DIR}/include-roots/${folder})
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT IS_SYMLINK ${root}/${folder})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${root})
    elseif(type STREQUAL "EXECUTABLE")
        target_include_directories(${target} PRIVATE ${root})
    else()
        target_include_directories(${target} PUBLIC ${root})
    endif()
endfunction()
