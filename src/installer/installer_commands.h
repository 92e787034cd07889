#pragma once

#include "cliargslib/user_interaction.h"

// The callbacks of the command tables (installer_commands.cpp), one per command. Reporting commands
// print one XML document through the console; commands that change the system print nothing. Every
// failure leaves as an exception, to which the callback has added its own step as a trace entry.
namespace oskelinstaller {

void CmdVersion(cliargslib::IUserInteraction& ui);
void CmdAgentVersion(cliargslib::IUserInteraction& ui);
// Only the format "KSR" (any case) is collected.
void CmdSystemInfo(cliargslib::IUserInteraction& ui);
void CmdStartService(cliargslib::IUserInteraction& ui);
void CmdStopService(cliargslib::IUserInteraction& ui);
void CmdProductName(cliargslib::IUserInteraction& ui);
void CmdInstallPackages(cliargslib::IUserInteraction& ui);
void CmdUpdatePackages(cliargslib::IUserInteraction& ui);
// Always with the flag true.
void CmdRemovePackages(cliargslib::IUserInteraction& ui);
void CmdInstallOrUpdatePackagesByNames(cliargslib::IUserInteraction& ui);
// An empty name (or none) is refused before any tool runs.
void CmdCheckPackageName(cliargslib::IUserInteraction& ui);

// The agent's service, through a facade of their own.
void StartOskelService();
void StopOskelService();
// Stop, then start. No command is bound to it.
void RestartOskelService();

}  // namespace oskelinstaller
