#!/usr/bin/env python3
"""Writes the names file of the Dravik sample, data/sample/first.nam, for the name finder.

Run from anywhere. The names, attributes and notes below are made up for this project. The file
is laid out as the finder reads it (little-endian): a 30-byte header ("NMKB", version 5, the
attribute count, table offset, name-list size and offset, notes size and offset, primary count),
the attribute table (32-byte zero-ended entries, entry 0 unused), the name list (each record: the
name, its attribute indices as bytes ended by a zero byte, its information; all zero-ended; an
empty name ends the list) and the notes. Texts are UTF-8. The output is deterministic.
"""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sample", "first.nam")

PRIMARY = ["Marsh Folk", "Stilt Town", "Ferry Clan", "Old Lantern"]
SECONDARY = ["Female", "Male", "Family Name", "Byname"]
ATTRIBUTES = [""] + PRIMARY + SECONDARY
INDEX = {name: i for i, name in enumerate(ATTRIBUTES)}

# (name, attributes, information)
NAMES = [
    ("Sedge", ["Marsh Folk", "Female"], "After the sedge grass that holds the channel banks."),
    ("Linnet", ["Marsh Folk", "Female"], "A small brown bird of the reed beds; given to girls born in spring."),
    ("Morwen", ["Marsh Folk", "Stilt Town", "Female"], "\"Fog maiden\"; common on both sides of the delta."),
    ("Callow", ["Marsh Folk", "Female"], "Land that floods every winter; a luck name against high water."),
    ("Fenna", ["Marsh Folk", "Female"], "From the fen; the oldest marsh name still in use."),
    ("Bittern", ["Marsh Folk", "Male"], "The booming heron of the marsh; a name for loud babies."),
    ("Rusk", ["Marsh Folk", "Male"], "Reed-cutter's name; short for Rushkin."),
    ("Osk", ["Marsh Folk", "Male"], "\"Ash pole\", the wood of punting poles."),
    ("Teal", ["Marsh Folk", "Ferry Clan", "Male"], "A quick green-winged duck."),
    ("Hobbe", ["Marsh Folk", "Male"], "A homely name; the hearth-spirit of marsh cottages."),
    ("Ysolde", ["Stilt Town", "Female"], "Town name of the upper walkways."),
    ("Perrin", ["Stilt Town", "Female"], "\"Little stone\"; stone is rare and dear in the towns."),
    ("Anwyl", ["Stilt Town", "Female"], "\"Beloved\"; given by guild families."),
    ("Tamsa", ["Stilt Town", "Female"], "A carpenter's daughter's name."),
    ("Corvan", ["Stilt Town", "Male"], "\"Crow\"; the crows nest under every stilt town."),
    ("Jessop", ["Stilt Town", "Male"], "A market name; many traders are called so."),
    ("Aldric", ["Stilt Town", "Old Lantern", "Male"], "\"Old ruler\"; borne by a founder of the first town."),
    ("Pell", ["Stilt Town", "Male"], "A pile-driver's name, after the stilts themselves."),
    ("Ondine", ["Ferry Clan", "Female"], "\"Of the waves\"; the ferry clans love water names."),
    ("Mira", ["Ferry Clan", "Female"], "\"Lookout\"; the one at the bow with the lamp."),
    ("Halle", ["Ferry Clan", "Female"], "After the hall-boats where the clans meet."),
    ("Brisa", ["Ferry Clan", "Female"], "\"Breeze\"; a wish for a fair wind."),
    ("Kestrel", ["Ferry Clan", "Male"], "A hovering hawk; a name for sharp-eyed pilots."),
    ("Dunmore", ["Ferry Clan", "Male"], "\"Great brown water\"; the river in flood."),
    ("Tav", ["Ferry Clan", "Male"], "Short and common; the ferrymen shout it across the water."),
    ("Orrin", ["Ferry Clan", "Male"], "\"Pale river\"; given to boys born in fog."),
    ("Aurelle", ["Old Lantern", "Female"], "\"Golden\"; for the first lamp of a house."),
    ("Lisandre", ["Old Lantern", "Female"], "A name of the lantern houses since the first charters."),
    ("Ma\u00eblle", ["Old Lantern", "Female"], "An old house name with the diaeresis kept."),
    ("Seraphine", ["Old Lantern", "Female"], "\"Burning one\"; for daughters of lamplighter lines."),
    ("Lucan", ["Old Lantern", "Male"], "\"Light\"; the commonest lantern-house name."),
    ("Ambrose", ["Old Lantern", "Male"], "\"Undying\"; a name for heirs."),
    ("Castellan", ["Old Lantern", "Male"], "\"Keeper of the tower\"; once a title, now a name."),
    ("Evrard", ["Old Lantern", "Male"], "\"Boar-hard\"; from before the houses came to the delta."),
    ("Fenmoor", ["Marsh Folk", "Family Name"], "A family of the deep fen."),
    ("Reedhand", ["Marsh Folk", "Family Name"], "Basket and thatch makers."),
    ("Mossback", ["Marsh Folk", "Family Name"], "Eel trappers of the backwaters."),
    ("Stiltwright", ["Stilt Town", "Family Name"], "The builders of stilts and walkways."),
    ("Tallpost", ["Stilt Town", "Family Name"], "Those who live on the highest platforms."),
    ("Marrowby", ["Stilt Town", "Family Name"], "Grain traders of the market deck."),
    ("Ferrier", ["Ferry Clan", "Family Name"], "The oldest ferry clan."),
    ("Greywater", ["Ferry Clan", "Family Name"], "Pilots of the estuary mouth."),
    ("Dunlin", ["Ferry Clan", "Marsh Folk", "Family Name"], "After a wading bird; boatmen of the inner marsh."),
    ("Lampwick", ["Old Lantern", "Family Name"], "A lamplighter house that keeps the north channel."),
    ("Brightwick", ["Old Lantern", "Family Name"], "The first lantern house of the delta."),
    ("Mudfoot", ["Marsh Folk", "Byname"], "For one who never wears boots."),
    ("Quickpole", ["Ferry Clan", "Byname"], "For a fast punter."),
    ("Old Fog", ["Stilt Town", "Marsh Folk", "Byname"], "For an elder who talks in riddles."),
    ("the Lantern", ["Old Lantern", "Byname"], "For one who keeps a lamp lit through the worst night."),
    ("Salt", ["Ferry Clan", "Byname"], "For one who has been to the sea and back."),
]

NOTES = (
    "Names of the Lantern Marches, the setting of the Dravik sample game system.\r\n\r\n"
    "Primary attributes are the peoples of the delta: the Marsh Folk, the Stilt Town families, "
    "the Ferry Clans and the Old Lantern houses. Secondary attributes tell whether a name is given "
    "to women or men, or is a family name or a byname. Every name here is made up for this project."
)


def zero_ended(text):
    return text.encode("utf-8") + b"\0"


def names_file():
    table = b"".join(zero_ended(a).ljust(32, b"\0") for a in ATTRIBUTES)
    records = bytearray()
    for name, attributes, information in NAMES:
        records += zero_ended(name) + bytes(INDEX[a] for a in attributes) + b"\0" + zero_ended(information)
    records += b"\0"
    notes = NOTES.encode("utf-8")
    table_at = 30
    list_at = table_at + len(table)
    notes_at = list_at + len(records)
    header = b"NMKB" + struct.pack("<hhiiiiih", 5, len(ATTRIBUTES), table_at, len(records), list_at,
                                   len(notes), notes_at, len(PRIMARY))
    assert len(header) == 30
    return header + table + bytes(records) + notes


if __name__ == "__main__":
    with open(OUT, "wb") as f:
        f.write(names_file())
