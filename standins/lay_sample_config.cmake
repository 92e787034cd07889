# Lays the sample agent configuration file SAMPLE at ROOT/etc/oskel/oskel.ini, private to its owner
# like the agent's own file. Laid only when missing: demos and tests change it (tests put back what
# they change).
if(NOT EXISTS ${ROOT}/etc/oskel/oskel.ini)
  file(COPY ${SAMPLE} DESTINATION ${ROOT}/etc/oskel FILE_PERMISSIONS OWNER_READ OWNER_WRITE)
endif()
