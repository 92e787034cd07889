# Puts the stand-in program and one link per command into the system root ROOT. The service list
# is laid only when missing: it holds state that svcadm changes.
file(MAKE_DIRECTORY ${ROOT}/usr/lib ${ROOT}/var/svc ${ROOT}/var/sadm/pkg)
file(COPY_FILE ${PROGRAM} ${ROOT}/usr/lib/oskel-standin.new)
file(RENAME ${ROOT}/usr/lib/oskel-standin.new ${ROOT}/usr/lib/oskel-standin)
foreach(command IN LISTS COMMANDS)
  get_filename_component(dir ${command} DIRECTORY)
  file(MAKE_DIRECTORY ${ROOT}/${dir})
  file(RELATIVE_PATH target ${ROOT}/${dir} ${ROOT}/usr/lib/oskel-standin)
  file(CREATE_LINK ${target} ${ROOT}/${command} SYMBOLIC)
endforeach()
if(NOT EXISTS ${ROOT}/var/svc/services)
  file(COPY_FILE ${SERVICES} ${ROOT}/var/svc/services)
endif()
