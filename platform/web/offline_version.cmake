# cmake -D web_dir=... -D out=... -P offline_version.cmake: copies the manifest and the icons
# beside the built page and writes kelmo-sw.js, whose version is a hash of every file it keeps.
file(COPY ${web_dir}/kelmo.webmanifest ${web_dir}/kelmo-offline.js DESTINATION ${out})
file(COPY ${web_dir}/icons/kelmo-180.png ${web_dir}/icons/kelmo-192.png ${web_dir}/icons/kelmo-512.png
     DESTINATION ${out}/icons)
set(kept kelmo.html kelmo.js kelmo.wasm kelmo.data kelmo-offline.js kelmo.webmanifest
    icons/kelmo-180.png icons/kelmo-192.png icons/kelmo-512.png)
set(hashes "")
set(kelmo_offline_files "")
foreach(file IN LISTS kept)
    file(SHA256 ${out}/${file} hash)
    string(APPEND hashes "${hash} ${file}\n")
    if(kelmo_offline_files)
        string(APPEND kelmo_offline_files ", ")
    endif()
    string(APPEND kelmo_offline_files "'${file}'")
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING ${version} 0 16 kelmo_offline_version)
configure_file(${web_dir}/kelmo-sw.js.in ${out}/kelmo-sw.js @ONLY)
