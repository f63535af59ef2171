// Close-quarters orders: tow another ship with the tractor beam, fight while towing, stick to it,
// board it and take the party back, beam crew across, and launch or recall a carrier's fighters.
// Agent orders answer 1 when carried out, 0 when refused or without an agent.
#pragma once

struct Ship;
struct RVector;
class RShipAI;

// The towing orders fly without fighting and make the towed ship the quiet target.
int OrderTractor(RShipAI* agent, Ship* other);
int OrderTractorAndPummel(RShipAI* agent, Ship* other);
int OrderTractorAndGoToPoint(RShipAI* agent, Ship* other, const RVector& point);
// The towed ship becomes the enemy to kill.
int OrderTractorFight1(RShipAI* agent, Ship* other);
int OrderStickTo(RShipAI* agent, Ship* other);
// The sabotage system may be none; with none and the flag set the party aims at a default system.
int OrderBoardShip(RShipAI* agent, Ship* other, const char* system, int flag);
// Fetches back the ordering ship's party from the other ship, then buzzes around it. Refused
// without a ship (no line), and after the line unless a party of the ordering ship with wounded
// members is aboard.
int OrderGetBoardingParty(RShipAI* agent, Ship* other);
int OrderTransport(RShipAI* agent, Ship* other);
// The fighter gets its plan from the launch; 1 with an agent whatever the launch makes of it.
int OrderLaunchFighter(RShipAI* agent, int fighter, int code, Ship* target);
int OrderRetrieveFighter(RShipAI* agent, int fighter);
