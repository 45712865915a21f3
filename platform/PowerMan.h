// PowerMan: asking the system to power off.
//
// The batch run reaches this only through its PowerOff callback, so tests
// never do.
#pragma once

// Shutdown flags, with the values of the Windows call they map to; the batch
// run passes sfPowerOff | sfForce (12).
enum TShutdownFlag : unsigned {
  sfLogOff = 0x0,
  sfShutdown = 0x1,
  sfReboot = 0x2,
  sfForce = 0x4,
  sfPowerOff = 0x8,
};

// Requests a shutdown of the kind the flags say and answers whether the system
// accepted the request. On Linux the request goes to the service manager
// (systemctl poweroff / reboot / halt); with sfForce, inhibitors and other
// users' sessions cannot veto it. A log-off alone is not offered there and
// answers false.
bool SystemShutdown(unsigned flags);
