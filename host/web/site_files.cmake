# Names the web site's files for its service worker: writes SITE/site-files.js
# with every file of SITE (but the worker and this list) and a version drawn
# from their names and contents, so that any change to the site is a new
# version and every visitor's kept copy is replaced.
#   cmake -DSITE=folder -P site_files.cmake
if(NOT SITE)
  message(FATAL_ERROR "site_files.cmake: SITE not given")
endif()
file(GLOB names RELATIVE ${SITE} ${SITE}/*)
list(SORT names)
set(files)
set(sums)
foreach(name ${names})
  if(IS_DIRECTORY ${SITE}/${name} OR name STREQUAL "service-worker.js" OR name STREQUAL "site-files.js")
    continue()
  endif()
  file(SHA256 ${SITE}/${name} sum)
  string(APPEND sums "${name} ${sum}\n")
  list(APPEND files "  '${name}',")
endforeach()
string(SHA256 version "${sums}")
string(SUBSTRING ${version} 0 16 version)
list(JOIN files "\n" files)
set(text "// The site's files and their version, for service-worker.js (made by the build).\nself.wumpleSite = {\n  version: '${version}',\n  files: [\n${files}\n  ],\n};\n")
file(WRITE ${SITE}/site-files.js "${text}")
