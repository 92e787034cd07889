// TinyXML for the xmlpp sources only: the public xmlpp headers forward-declare its classes, so no other
// folder ever includes it.
#pragma once

#include <tinyxml.h>

// The layouts of TinyXML's classes depend on TIXML_USE_STL; Debian's header defines it itself and its
// library is built with it. A header without it would compile here and corrupt memory at run time.
#ifndef TIXML_USE_STL
#error "xmlpp needs TinyXML with TIXML_USE_STL (std::string support), as its library was built"
#endif
