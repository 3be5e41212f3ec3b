@echo Lumdex demo
