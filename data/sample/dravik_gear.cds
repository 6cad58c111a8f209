"Data Sheet file v. 1"
# Gear of the Lantern Marches: the equipment master list, one more skill for the Lore sublist of
# dravik.mds and one more cost modifier. A plain data sheet: no macros.
gamesystem Dravik
level 1
version 244
title "Dravik: gear of the Lantern Marches"
copyright "Dravik sample gear list. Prices are in groats."

# Needs the main data sheet of the game system.
datafile "dravik.mds" end

strings
	# The same text as in dravik.mds: a string named twice must agree.
	CurrencyName "groats"
	GearNote "Prices are in groats; every item's weight counts toward Load."
end

define
	var "CarryBase" "10"
end

cat "Equipment"
	sort 2
	sublist "Weapons"
		memlist
		item "Boat-Hook"
			cost 3
			class "Weapon"
			cat "Weapon;Pole"
			adj "Load+3"
			rand 3
			notes "A long hook for pulling boats, and people, out of the channel."
			opt
				percent "Guild Mark" "?+0;+50%"
				exp "Harm" "integer(HFT/3)+2"
			end
		item "Sling"
			cost 1
			class "Weapon"
			cat "Weapon;Missile"
			rand 2
			notes "Weighs nothing; stones are everywhere."
		item "Reed Knife"
			cost 2
			class "Weapon"
			cat "Weapon;Blade"
			adj "Load+1"
			rand 4
			notes "A short blade for cutting reed and rope."
		item "Quarterstaff"
			cost 2
			class "Weapon"
			cat "Weapon;Pole"
			adj "Load+3"
			notes "A ferry-pole cut down to fighting length."
		end
	sublist "Gear"
		memlist
		item "Lantern"
			cost 4
			class "Gear"
			cat "Light"
			adj "Load+2"
			notes "Brass and horn; burns a flask of oil a night."
		item "Oil Flask"
			varname "FLASK"
			level "1"
			formula "x"
			checkexp "x>=1 and x<=12"
			checkmsg "Carry 1 to 12 flasks."
			class "Gear"
			cat "Light"
			adj "Load+x"
			notes "One groat and one Load a flask."
		item "Lamp Oil"
			see
			class "Gear"
			notes "See Oil Flask."
		item "Rope (10 yards)"
			cost 2
			class "Gear"
			cat "Tool"
			adj "Load+3"
		item "Tinderbox"
			cost 1
			class "Gear"
			cat "Light;Tool"
			adj "Load+1"
		item "Reed Cloak"
			cost 5
			class "Gear"
			cat "Clothing"
			adj "Load+2"
			notes "Sheds rain and hides you in the reeds."
		item "Ferry Pass"
			varname "PASS"
			level "1"
			formula "x"
			checkexp "x>=1 and x<=20"
			totalcostformula "c-integer(c/5)"
			class "Gear"
			cat "Token"
			notes "One groat a crossing; every fifth crossing is free."
		item "Other Gear"
			generic
			cost 1
			class "Gear"
			notes "Rename it to what you carry."
		end
	sublist "Containers"
		memlist
		sublist "Satchel"
			addwholelist
			setlistcost
			childcostsseparate
			cost 3
			class "Container"
			cat "Container"
			notes "Holds small gear; what it holds is bought on its own."
			memlist
			end
		sublist "Oilskin Pack"
			addwholelist
			setlistcost
			childcostsseparate
			cost 6
			class "Container"
			cat "Container"
			notes "Keeps its contents dry through any crossing."
			memlist
			end
		end
end

# Merged into the Skills master list of dravik.mds: the sublists of the same name become one.
cat "Skills"
	sublist "Lore Skills"
		memlist
		item "River Signs"
			varname "SIGN"
			level "1"
			formula "~x*2"
			checkexp "x>=1 and x<=6"
			checkmsg "Skills run from 1 to 6 ranks."
			cat "Lore"
			class "WIT"
			format "%0ln%-18rv%-11rc%-4rx|WIT+SIGN|"
			notes "Reading the marks the ferry folk leave on posts and bridges."
		end
	sublist "Common Skills"
		cat "Common"
		memlist
		item "Swimming"
			varname "SWIM"
			default "integer(HFT/2)"
			defFormula "0"
			usedefault 1
			formula "~x*2"
			checkexp "x>=1 and x<=12"
			cat "Common"
			class "HFT"
			notes "Everyone in the Marches swims at half their Heft without paying for it."
		end
end

# One more modifier in the folder that dravik.mds begins.
options
	list "Cost Modifiers"
		percent "Market Day" "-10%"
	end
end


# Backgrounds: packages that bring their gear, skills and choices with them (automatic items), each
# with a requirement. Together they use every automatic-item modifier and every requirement form.
# They carry the data-sheet id KITS, which the "No Backgrounds" rule of dravik.rules can hide.
cat "Advantages"
	item "Lamplighter's Kit"
		cost 4
		cat "Background"
		dsid "KITS"
		deleteauto
		prereq "Skills:Lampwright>=1|$KNK>=12::Lamplighters learn the wick first."
		notes "The Hall's issue: a lantern, oil, a tinderbox and the first lessons of the wick."
		autoitems "?list:Equipment;?charge;Equipment:Lantern;?opt:Fine Make;Equipment:Oil Flask=3;?clearopt;?nocharge;?adj:Load+0;?addcat:Issued;Equipment:Tinderbox;?list:Skills;Skills:Lampwright=2;"
	item "Fen Pedlar"
		cost 3
		cat "Background"
		dsid "KITS"
		deleteauto
		prereq "#1,Equipment:Container|#2,Equipment~!Disadvantages:Debt>=3"
		notes "A satchel of odds and ends, and a second tinderbox to sell."
		autoitems "?list:Equipment;Equipment:Satchel;?open;Equipment:Rope (10 yards);?dupopt:Extra Cost;?dupopt:Extra Cost;Equipment:Tinderbox;?zopt;?close;?cat:Equipment;?allowdup;Tinderbox;?defitem:Other Gear;Equipment:Pedlar's Wares;"
	item "Marsh Wanderer"
		cost 5
		cat "Background"
		dsid "KITS"
		deleteauto
		prereq "$GLM+WIT>=20|Advantages:Fog-Sight;#1,Skills~Skills:Tide Lore>=1::Wanderers know the tides."
		notes "What the marsh taught: a working for the gifted, the tides for the clever, two pieces of gear for the rest, and a weapon picked up on the way."
		autoitems "?if:GLM>=14;?list:Spells;Spells:Kindle;?elseif:WIT>=14;?list:Skills;Skills:Tide Lore;?else;?list:Equipment;?nrand:2;Equipment:Gear;?endif;?clear;?list:Equipment;?rand;Equipment:Weapons;"
	item "Guild Apprentice"
		cost 4
		cat "Background"
		dsid "KITS"
		deleteauto
		prereq "#2,1,Skills|Attributes:Knack>=11"
		notes "A craft, a trade and one tool from the guild's chest."
		autoitems "?list:Skills;?uchoose:A craft to learn,1,Skills:Lampwright,Skills:Boatwright;?choose:A trade,1,Skills:Haggling=2,Skills:Fast Talk;?default;Skills:Swimming;?list:Equipment;?cat:Equipment;?selexp:@cost<=1;?choose:A tool,0-1,*Tool;"
	item "Oath-Keeper"
		cost 2
		cat "Background"
		dsid "KITS"
		deleteauto
		prereq "Lantern Sheet:Budget>=100;!Disadvantages:Short Temper~#1,Skills:Lore|#2,1,Skills::An oath needs some learning to lean on."
		notes "Keeps an oath on one lore: the oath is written into the sheet's Oath."
		autoitems "?datasheet:dravik_gear.cds;?list:Skills;?itemref:Paired Rating=*Lore,Which lore do you keep?;?opt:Named;?rmopt:Named;Skills:River Signs;?zref;?setval:Your oath,Oath,Lantern,River,Reed;"
end

end
