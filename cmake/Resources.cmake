# The resource compiler and the two ways of using a resource script.
#
# torvane_embed_resources(<target> <file.rc>)
#   Compiles the script and links the result into the module <target> (an executable or a
#   shared module), whose own resources are then found through its module handle.
# torvane_resource_library(<output file name> <file.rc>)
#   Compiles the script into a resource library file in the game folder (custom target
#   res_<output file name>, built by default).

if(NOT TARGET torvane_rc)
  add_executable(torvane_rc ${CMAKE_SOURCE_DIR}/tools/rc/main.cpp ${CMAKE_SOURCE_DIR}/tools/rc/rc_compiler.cpp)
  target_link_libraries(torvane_rc PRIVATE platform_win)
  target_include_directories(torvane_rc PRIVATE ${CMAKE_SOURCE_DIR})
  set_target_properties(torvane_rc PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endif()

function(torvane_embed_resources target rc)
  get_filename_component(abs ${rc} ABSOLUTE)
  get_filename_component(stem ${rc} NAME_WE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_${stem}_resources.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND torvane_rc --cpp -o ${out} --depfile ${out}.d ${abs}
    DEPENDS torvane_rc ${abs}
    DEPFILE ${out}.d
    COMMENT "Compiling resources ${stem}.rc into ${target}")
  target_sources(${target} PRIVATE ${out})
  target_link_libraries(${target} PRIVATE platform_win)
endfunction()

function(torvane_resource_library outname rc)
  get_filename_component(abs ${rc} ABSOLUTE)
  set(out ${GAME_DIR}/${outname})
  add_custom_command(OUTPUT ${out}
    COMMAND torvane_rc -o ${out} --depfile ${CMAKE_CURRENT_BINARY_DIR}/${outname}.d ${abs}
    DEPENDS torvane_rc ${abs}
    DEPFILE ${CMAKE_CURRENT_BINARY_DIR}/${outname}.d
    COMMENT "Compiling resource library ${outname}")
  add_custom_target(res_${outname} ALL DEPENDS ${out})
endfunction()
