# tessel_expose(TARGET FOLDER...) lets the users of TARGET include the
# headers of each source FOLDER by the folder's name ("model/PEImage.h"),
# and nothing else of the source tree: each folder stands, as a link, in an
# include folder of the target's own in the build tree.
function(tessel_expose target)
  set(include_folder ${PROJECT_BINARY_DIR}/exposed/${target})
  file(MAKE_DIRECTORY ${include_folder})
  foreach(folder IN LISTS ARGN)
    cmake_path(GET folder FILENAME name)
    file(CREATE_LINK ${folder} ${include_folder}/${name} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${include_folder})
endfunction()
