# clang (14 to 19 at least) in C++20 cannot compile qpdf 11's JSON.hh against libstdc++ 12: the defaulted
# virtual destructor of JSON::JSON_array instantiates the (constexpr) destructor of
# std::vector<JSON> while JSON is still incomplete. A clang tree reads a copy of the header
# in which that destructor is defined once JSON is complete; nothing else changes.
function(sorrelin_qpdf_json_shim out_include_dir)
  find_file(SORRELIN_QPDF_JSON_HH qpdf/JSON.hh PATHS ${QPDF_INCLUDE_DIRS} /usr/include NO_CACHE REQUIRED)
  file(READ ${SORRELIN_QPDF_JSON_HH} text)
  string(REPLACE "virtual ~JSON_array() = default;" "virtual ~JSON_array();" patched "${text}")
  if(patched STREQUAL text)
    message(FATAL_ERROR "qpdf/JSON.hh has changed: the clang build's shim no longer applies")
  endif()
  string(REPLACE "#endif // JSON_HH" "inline JSON::JSON_array::~JSON_array() = default;\n\n#endif // JSON_HH" patched "${patched}")
  set(dir ${PROJECT_BINARY_DIR}/qpdf-shim)
  file(WRITE ${dir}/qpdf/JSON.hh "${patched}")
  set(${out_include_dir} ${dir} PARENT_SCOPE)
endfunction()
