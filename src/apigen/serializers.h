#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "apigen/api_exceptions.h"
#include "apigen/api_records.h"
#include "apigen/data.h"
#include "text/version.h"

// Puts one value into a data node under a name and takes it back out. One rule holds for every type:
// a record becomes one child element with the name, holding its fields (scalars as attributes under
// their own names); a scalar becomes one attribute with the name; a list becomes one child element with
// the name per entry, the entry written into it under the name "item".
//
// Reading never asks whether something is there: every field is required, and a missing one fails with
// the data node's own message (a record element that is absent or doubled: "Invalid data"). Nothing is
// caught here. A read that fails part-way leaves the fields read so far assigned, and list entries read
// so far appended. Numbers that do not parse read as 0, a number followed by other characters as that
// number, and one out of range as the type's limit; booleans read true only for "true", "True" and
// "1". A GUID is written as "{" and the Windows GUID text, its first three groups taken from the bytes
// in host byte order.
namespace apigen {

void Serialize(IData& node, const std::string& name, std::int32_t value);
void Deserialize(IData& node, const std::string& name, std::int32_t& value);

void Serialize(IData& node, const std::string& name, oskel_agent_api_lib::EOsType value);
void Deserialize(IData& node, const std::string& name, oskel_agent_api_lib::EOsType& value);
void Serialize(IData& node, const std::string& name, oskel_agent_api_lib::EOsHardwarePlatform value);
void Deserialize(IData& node, const std::string& name, oskel_agent_api_lib::EOsHardwarePlatform& value);
void Serialize(IData& node, const std::string& name, oskel_agent_api_lib::ENetworkInterfaceStatus value);
void Deserialize(IData& node, const std::string& name, oskel_agent_api_lib::ENetworkInterfaceStatus& value);

// A child element with the attributes "major", "minor", "revision" and "build".
void Serialize(IData& node, const std::string& name, const SVersion& value);
void Deserialize(IData& node, const std::string& name, SVersion& value);

void Serialize(IData& node, const std::string& name, const oskel_agent_api_lib::SDriverVersion& value);
void Deserialize(IData& node, const std::string& name, oskel_agent_api_lib::SDriverVersion& value);
void Serialize(IData& node, const std::string& name, const oskel_agent_api_lib::SProtocolVersion& value);
void Deserialize(IData& node, const std::string& name, oskel_agent_api_lib::SProtocolVersion& value);
void Serialize(IData& node, const std::string& name, const oskel_agent_api_lib::SPackageInfo& value);
void Deserialize(IData& node, const std::string& name, oskel_agent_api_lib::SPackageInfo& value);
void Serialize(IData& node, const std::string& name, const oskel_agent_api_lib::SInstallInfo& value);
void Deserialize(IData& node, const std::string& name, oskel_agent_api_lib::SInstallInfo& value);
void Serialize(IData& node, const std::string& name, const oskel_agent_api_lib::SNetworkInterface& value);
void Deserialize(IData& node, const std::string& name, oskel_agent_api_lib::SNetworkInterface& value);
void Serialize(IData& node, const std::string& name, const oskel_agent_api_lib::SSystemInfo& value);
void Deserialize(IData& node, const std::string& name, oskel_agent_api_lib::SSystemInfo& value);

// Lists: the vector given to a reader is appended to, not cleared.
void Serialize(IData& node, const std::string& name, const std::vector<std::string>& values);
void Deserialize(IData& node, const std::string& name, std::vector<std::string>& values);
void Serialize(IData& node, const std::string& name,
               const std::vector<oskel_agent_api_lib::SNetworkInterface>& values);
void Deserialize(IData& node, const std::string& name,
                 std::vector<oskel_agent_api_lib::SNetworkInterface>& values);

// A child element holding one child "ApiException" whose attribute "exc_msg" is the message. Reading
// replaces the message of the exception given.
void Serialize(IData& node, const std::string& name, const oskel_agent_api_lib::CGenericException& value);
void Deserialize(IData& node, const std::string& name, oskel_agent_api_lib::CGenericException& value);
void Serialize(IData& node, const std::string& name,
               const oskel_agent_api_lib::CPackageManagerIsLocked& value);
void Deserialize(IData& node, const std::string& name, oskel_agent_api_lib::CPackageManagerIsLocked& value);
void Serialize(IData& node, const std::string& name, const oskel_agent_api_lib::COskelnosnapInstalled& value);
void Deserialize(IData& node, const std::string& name, oskel_agent_api_lib::COskelnosnapInstalled& value);

}  // namespace apigen
