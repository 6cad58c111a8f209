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

end
