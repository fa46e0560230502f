# tessel_expose(TARGET [UNDER PREFIX] FOLDER...) lets the users of TARGET
# include the headers of each source FOLDER by the folder's name, after
# PREFIX if given ("model/image/PEImage.h"), and nothing else of the source
# tree: each folder stands, as a link, in an include folder of the target's
# own in the build tree. A library that does not link TARGET cannot find
# those headers, which is how the build keeps the direction of includes.
function(tessel_expose target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "UNDER" "")
  set(include_folder ${PROJECT_BINARY_DIR}/exposed/${target})
  set(link_folder ${include_folder}/${arg_UNDER})
  file(MAKE_DIRECTORY ${link_folder})
  foreach(folder IN LISTS arg_UNPARSED_ARGUMENTS)
    cmake_path(GET folder FILENAME name)
    file(CREATE_LINK ${folder} ${link_folder}/${name} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${include_folder})
  else()
    target_include_directories(${target} PUBLIC ${include_folder})
  endif()
endfunction()
