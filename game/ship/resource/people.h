// People groups: the crew, marines and boarding parties counted by category (0 healthy,
// 1 wounded, 2 critical, 3 dead; 4 stands for all four where allowed) with an experience and a
// strength factor; casualties from damage, and the Medical system's treatment over game time.
#pragma once

struct PeopleGroup {
    int counts[4];
    float experience;
    float strength;
};

struct Resource;

enum : int { kPeopleHealthy = 0, kPeopleWounded, kPeopleCritical, kPeopleDead, kPeopleAll };

PeopleGroup* peopleNew();
void peopleFree(PeopleGroup* group);
// n below 0 counts as 0; category 4 sets all four.
void PeopleSetQuantity(PeopleGroup* group, int category, int n);
// Category 4 sums the four; 0 without a group or for a bad category.
int PeopleGetQuantity(const PeopleGroup* group, int category);
// Adds n (may be negative) to a category 0..3, clamping at 0.
void PeopleAddQuantity(PeopleGroup* group, int category, int n);
// Moves up to n members inside the group; the number moved.
int PeopleTransfer(PeopleGroup* group, int from, int to, int n);
// Moves up to n members of a category (4: all, healthy first) between groups; the number moved.
int peopleMoveBetweenGroups(PeopleGroup* source, PeopleGroup* destination, int category, int n);
float peopleGetFactor(const PeopleGroup* group, int index);
void peopleSetFactor(PeopleGroup* group, int index, float value);
float peopleValue(const PeopleGroup* group);
// Casualties of an amount of damage; 1 when no healthy member is left.
int peopleDamage(PeopleGroup* group, float amount);
// The crew cues a change of the injured share crosses: bit 1 "med03" (past 0.1), bit 2 "med04"
// (past 0.25); 0 for none.
int peopleInjuryCues(double before, double after);

int actMedical(Resource* resource, int on);
int useMedical(Resource* resource, int allowed);
int damResMedical(Resource* resource, int mode, float amount);
int repairMedical(Resource* resource);
// One treatment step of the ship's crew and marines.
void medicalUpdate(Resource* medical);
// Gives the system its last-treatment time (a float in its attached data, owned by it).
void medicalInit(Resource* medical);
// One treatment step of a group over the given game seconds at a Medical output (positive heals,
// otherwise the injured worsen); rates beyond 1 count as 1.
void medicalTreatGroup(PeopleGroup* group, float output, double seconds);
